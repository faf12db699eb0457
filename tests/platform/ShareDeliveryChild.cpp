// Delivers a local results folder to a share, as the program's delivery
// thread does, and exits: the program that the delivery tests kill on the
// way. Arguments: LOCAL SHARE WORKSTATION.
#include "platform/ShareDelivery.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LOCAL SHARE WORKSTATION\n", argv[0]);
        return 2;
    }
    TDeliveredFiles delivered;
    const TDeliveryState state = DeliverWaiting(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                                QString::fromLocal8Bit(argv[3]), delivered);
    return state.Waiting.isEmpty() ? 0 : 1;
}
