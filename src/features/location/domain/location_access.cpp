/*
 * Gives failed fixes their message texts; only off has its own wording, and every other access
 * value gets the second text.
 */
#include "features/location/domain/location_access.h"

LocationDenied::LocationDenied(LocationAccess access)
    : AppException(access == LocationAccess::off
                       ? QStringLiteral("Location Services are off. Turn them on in Settings.")
                       : QStringLiteral("Location is off for Brivo. Turn it on in Settings.")),
      access_(access) {}

PositionUnavailable::PositionUnavailable(Reason reason)
    : AppException(QStringLiteral("Could not get a fix on where you are.")), reason_(reason) {}
