#include "app/Entry.h"

#include <QCoreApplication>

int pellucastMain(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
