// Writes a seeded cohort of record files for a look at the group views:
//   report_make_group FOLDER [COUNT [SEED [PREFIX [DEPARTMENT [PART_ONE_ONLY [FIRST_DAY]]]]]]
#include "tests/report/GroupMaker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("report_make_group FOLDER [COUNT [SEED [PREFIX [DEPARTMENT [PART_ONE_ONLY [FIRST_DAY]]]]]]\n", stderr);
        return 2;
    }
    TGroupMaker maker;
    maker.Folder = args[1];
    if (args.size() > 2)
        maker.Count = args[2].toInt();
    if (args.size() > 3)
        maker.Seed = args[3].toUInt();
    if (args.size() > 4)
        maker.CodePrefix = args[4];
    if (args.size() > 5)
        maker.Department = args[5].toInt() == 1 ? 1 : 0;
    if (args.size() > 6)
        maker.PartOneOnly = args[6].toInt();
    if (args.size() > 7)
        maker.FirstDay = args[7].toInt();
    std::printf("%lld\n", static_cast<long long>(maker.Write().size()));
    return 0;
}
