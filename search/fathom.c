/* The tablebase probing library compiled from its source folder (the build's TAVIN_FATHOM_SOURCE).
   Its one line on standard output (the count of the files it found, as an "info string") would reach
   the front end as the engine's own; the engine reports the tables itself, so printf is silenced here,
   after stdio.h has declared it. Its messages on standard error stay. */
#include <stdio.h>

#define printf(...) ((void)0)

#include "tbprobe.c"
