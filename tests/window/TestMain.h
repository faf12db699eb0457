#pragma once

#include "Toolkit.h"

#include <QTest>

// Like QTEST_MAIN, with the program's own application object, so that key
// preview and the toolkit's look are the program's.
#define TORVEL_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TApplication application(argc, argv);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
