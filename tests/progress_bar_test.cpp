// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The batch line's time left: at a steady pace it falls with the clock and
// stays near the truth while files are in progress, rather than rising until
// the next file is done.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Batch {
    const char* name;
    std::vector<double> lengths;  // seconds of audio per file
    unsigned workers;
    double speed;  // seconds of audio a worker renders per second
};

// The files of a batch at `now`, each worker taking the next file as it
// frees up, as run_batch hands them out; and when the last one ends.
std::vector<FileProgress> files_at(const Batch& batch, double now, double& end) {
    std::vector<double> free_at(batch.workers, 0.0);
    std::vector<FileProgress> files;
    end = 0.0;
    for (double length : batch.lengths) {
        auto worker = std::min_element(free_at.begin(), free_at.end());
        const double start = *worker;
        *worker += length / batch.speed;
        end = std::max(end, *worker);
        FileProgress file;
        if (now >= start) {
            file.total_seconds = length;
            file.done_seconds = std::min(length, (now - start) * batch.speed);
            file.finished = file.done_seconds >= length;
        }
        files.push_back(file);
    }
    return files;
}

void PrintTo(const Batch& c, std::ostream* os) { *os << c.name; }

class BatchTimeLeft : public ::testing::TestWithParam<Batch> {};

TEST_P(BatchTimeLeft, FallsWithTheClockWhileFilesAreInProgress) {
    const Batch& batch = GetParam();
    double end = 0.0;
    (void)files_at(batch, 0.0, end);
    std::optional<double> previous;
    for (double now = 0.25; now < end - 0.5; now += 0.25) {
        const std::optional<double> left = batch_time_left(now, files_at(batch, now, end));
        ASSERT_TRUE(left.has_value()) << "at " << now << " s";
        // Files of equal length: the truth, give or take the last files' idle workers.
        EXPECT_NEAR(*left, end - now, 0.25 * (end - now) + 0.5) << "at " << now << " s";
        if (previous) {
            EXPECT_LE(*left, *previous + 0.05) << "rose at " << now << " s";
        }
        previous = left;
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchTimeLeft,
                         ::testing::Values(Batch{"six_files_two_workers", {10, 10, 10, 10, 10, 10}, 2, 5.0},
                                           Batch{"five_files_one_worker", {30, 30, 30, 30, 30}, 1, 20.0},
                                           Batch{
                                               "eight_files_four_workers", {60, 60, 60, 60, 60, 60, 60, 60}, 4, 10.0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BatchTimeLeftBeforeAnyAudio, IsNotGuessed) {
    EXPECT_FALSE(batch_time_left(3.0, {{0.0, 10.0, false}, {}}).has_value());
    EXPECT_FALSE(batch_time_left(3.0, {{}, {}}).has_value());
}

}  // namespace
