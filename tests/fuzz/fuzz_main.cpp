// The main function of the sanitizer family: it is built from the score model alone, without the core library, so
// it opens no profile and needs no guard of the server address.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
