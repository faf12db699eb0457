/*
 * Gives each verdict level its words, taken from VerdictLevelText, and its fixed ink and ground
 * colours.
 */
#include "report/VerdictLook.h"

#include "platform/QtText.h"
#include "profile/ProfileText.h"

QString VerdictText(TVerdictLevel level)
{
    return Q(VerdictLevelText(level));
}

QColor VerdictInk(TVerdictLevel level)
{
    switch (level) {
    case vlInterpret:
        return {0x1b, 0x5e, 0x20};
    case vlCaution:
        return {0x5c, 0x40, 0x00};
    case vlReject:
        break;
    }
    // Reached by vlReject and by any value the switch does not name, which therefore looks like a
    // rejection.
    return {0x7f, 0x00, 0x00};
}

QColor VerdictFill(TVerdictLevel level)
{
    switch (level) {
    case vlInterpret:
        return {0xc8, 0xe6, 0xc9};
    case vlCaution:
        return {0xff, 0xe0, 0x8a};
    case vlReject:
        break;
    }
    return {0xf4, 0xb4, 0xb4};
}

QColor VerdictRowFill(TVerdictLevel level)
{
    return level == vlReject ? QColor(0xfd, 0xe4, 0xe4) : level == vlCaution ? QColor(0xff, 0xf4, 0xd0) : QColor();
}
