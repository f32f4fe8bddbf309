/*
 * Hands the command line to the engine and exits with its status.
 */
#include "engine.h"

int main(int argc, char** argv)
{
    return dfumain(argc, argv);
}
