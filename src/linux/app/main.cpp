/*
 * Runs one session-unique application and returns g_application_run's status as the exit code.
 */
#include "linux/app/QuorvilanderApplication.h"

int main(int argc, char** argv)
{
    quorvilander::linux_host::QuorvilanderApplication application;
    return application.run(argc, argv);
}
