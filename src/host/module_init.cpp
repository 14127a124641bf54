#include "host/module_init.h"

#include "log/logging.h"

bool init_module() noexcept {
    init_logging();
    return true;
}
