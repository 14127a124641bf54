#include "host/module_init.h"

#include "host/logging.h"

bool init_module() noexcept {
    init_logging();
    return true;
}
