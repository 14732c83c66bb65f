"""A slow disk for a program under test: a shim put in front of the C library (LD_PRELOAD) that
makes every fsync wait first, for as long as the program's SLOW_FSYNC_MS says.

    env = x.env(**slow_disk.environment(work, milliseconds=1500))
    app = x.start(["build/paint-kettle", "--save=" + folder], env=env)

Needs a C compiler (cc); environment() returns None without one.
"""

import os
import shutil
import subprocess

SHIM = r"""
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>
int fsync(int fd) {
  const char* ms = getenv("SLOW_FSYNC_MS");
  if (ms) usleep(atoi(ms) * 1000);
  return syscall(SYS_fsync, fd);
}
"""


def environment(workdir, milliseconds):
    """The variables that give a program started with them a slow fsync (the shim is built in
    workdir), or None where there is no C compiler."""
    if not shutil.which("cc"):
        return None
    shim = os.path.join(workdir, "slow_fsync.so")
    if not os.path.exists(shim):
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim, "-x", "c", "-"],
                       input=SHIM.encode(), check=True)
    # A sanitizer build wants its own library first; the shim only wraps fsync.
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {"LD_PRELOAD": shim, "SLOW_FSYNC_MS": str(milliseconds),
            "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
