#include "tests/support/server_guard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    sorel::test::refuseDefaultServerAddress();
    return RUN_ALL_TESTS();
}
