#pragma once

#include <QString>

namespace quorvik::bench {

// Makes the delivered database at path and fills Booking with `bookings` rows of realistic width.
bool makeBookingsDatabase(const QString& path, int bookings);

// A QApplication on the offscreen platform for benchmarks that make widgets.
void ensureApplication();

} // namespace quorvik::bench
