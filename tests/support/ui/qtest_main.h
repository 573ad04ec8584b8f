#pragma once

#include "base/ui/theme.h"

#include <QApplication>
#include <QtTest>

// Like QTEST_MAIN, with the program's dark theme applied as at start.
#define VELORA_QTEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char** argv) {                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        velora::apply_dark_theme(app);                                                                                 \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
