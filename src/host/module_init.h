// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// What the module does when a host loads it, whichever standard's entry the
// host uses: set up the process-wide logger (once, however often called).
#pragma once

bool init_module() noexcept;
