#pragma once
// Linux tests only: a test may act just after a path has been looked at with
// lstat() and before what follows (an open), as another program could, with
// no hook in the game's code. This program's own lstat() stands in for the
// C library's, as rename_seam.h does for rename().

namespace LstatSeam {

// Called with the path just after each lstat, when set; null otherwise.
extern void (*afterLstat)(const char* path);

}  // namespace LstatSeam
