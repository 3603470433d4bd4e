#pragma once
// A temporary home with a desktop folder, set up before the application
// object exists, so that every view starts on it.
#include "look/styles.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QTest>

// Like QTEST_MAIN, with the temporary home in place before anything else.
#define DESK_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                              \
        desk::Home home;                                                                           \
        QApplication app(argc, argv);                                                              \
        look::installLook();                                                                       \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
