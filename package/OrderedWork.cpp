/*
 * Counts the processors allowed to this thread, or all of them when that query fails.
 */
#include "package/OrderedWork.h"

#include <sched.h>

namespace quill {

unsigned WorkerThreadCount() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quill
