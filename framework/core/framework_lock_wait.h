// Letting go of the framework lock around a long wait in the platform (the
// movie checker's), so that the message thread goes on meanwhile.
#pragma once

// Releases the lock wholly if the calling thread holds it; returns the depth
// it held, for TakeBackFrameworkLock.
int LetGoOfFrameworkLock();
// Takes the lock again to the depth given (0: nothing).
void TakeBackFrameworkLock(int depth);
