#!/usr/bin/env python3
"""Runs a command and reports its wall time and the CPU time of every process it started.

    run-cost.py [--cpus LIST] -- COMMAND [ARG...]

`time` misses the daemons a command leaves behind, such as the Wine servers, which detach from
the process that started them. This script makes itself the subreaper of everything the command
starts (prctl PR_SET_CHILD_SUBREAPER), so an orphaned process is reparented to it, and it reaps
each one with wait4 and adds its rusage. It ends when the last descendant has ended. With --cpus
the command runs on those cores alone (sched_setaffinity), as on a machine that has only them.
The report is one line on standard error; the exit status is the command's.
"""
import ctypes
import os
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def main(argv):
    cpus = None
    while argv and argv[0] != "--":
        if argv[0] == "--cpus" and len(argv) > 1:
            cpus = parse_cpus(argv[1])
            argv = argv[2:]
        else:
            sys.exit(__doc__)
    command = argv[1:]
    if not command:
        sys.exit(__doc__)

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("run-cost: prctl: " + os.strerror(ctypes.get_errno()))
    if cpus is not None:
        os.sched_setaffinity(0, cpus)

    start = time.monotonic()
    child = os.fork()
    if child == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)

    status = 1
    user = system = 0.0
    while True:
        try:
            pid, wait_status, usage = os.wait4(-1, 0)
        except ChildProcessError:
            break
        user += usage.ru_utime
        system += usage.ru_stime
        if pid == child:
            status = os.waitstatus_to_exitcode(wait_status)
    wall = time.monotonic() - start
    print(f"run-cost: {wall:.0f} s wall, {user + system:.0f} core-seconds "
          f"({user:.0f} user, {system:.0f} system)", file=sys.stderr)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
