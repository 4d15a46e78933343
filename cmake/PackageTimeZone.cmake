# Read by cpack as it makes a package. A ZIP entry's DOS date and time are
# local time: made in UTC, the ZIP is the same whatever the time zone of
# the machine that makes it.
set(ENV{TZ} UTC)
