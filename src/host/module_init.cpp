// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/module_init.h"

#include "log/logging.h"

bool init_module() noexcept {
    init_logging();
    return true;
}
