/*
 * Passes the command line to pellucastMain and returns its result.
 */
#include "app/Entry.h"

int main(int argc, char *argv[])
{
    return pellucastMain(argc, argv);
}
