/*
 * Defines the one pick state the whole program shares.
 */
#include "tables/table_pick.h"

namespace pelmo {

int32_t TablePickWindow = 0;
// Calling it while empty throws std::bad_function_call.
std::function<void()> TablePickDelivered;

}  // namespace pelmo
