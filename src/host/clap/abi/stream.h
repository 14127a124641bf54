// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Byte streams the host lends for state save/load. Either side may move fewer
// bytes than asked, so callers loop until done or an error is returned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "id.h"

extern "C" {

struct clap_istream {
    void *ctx;

    // Bytes read; 0 at end of stream, -1 on error.
    int64_t(CLAP_ABI *read)(const clap_istream *stream, void *buffer, uint64_t size);
};

static_assert(offsetof(clap_istream, read) == 8);
static_assert(sizeof(clap_istream) == 2 * 8);

struct clap_ostream {
    void *ctx;

    // Bytes written; -1 on error.
    int64_t(CLAP_ABI *write)(const clap_ostream *stream, const void *buffer, uint64_t size);
};

static_assert(offsetof(clap_ostream, write) == 8);
static_assert(sizeof(clap_ostream) == 2 * 8);

} // extern "C"
