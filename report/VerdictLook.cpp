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
        return {0x6d, 0x4c, 0x00};
    case vlReject:
        break;
    }
    return {0x9a, 0x00, 0x00};
}

QColor VerdictFill(TVerdictLevel level)
{
    switch (level) {
    case vlInterpret:
        return {0xe3, 0xf2, 0xe4};
    case vlCaution:
        return {0xff, 0xee, 0xb8};
    case vlReject:
        break;
    }
    return {0xff, 0xd6, 0xd6};
}
