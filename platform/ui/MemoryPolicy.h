#pragma once
// How the program's heap gives memory back to the system.
//
// A print lays out all its pages first; then, at every page, Qt's PDF writer takes and frees
// its page buffers and the compressor's state. Under the C library's own settings the freed
// top of the heap went back to the system and the large buffers were mapped afresh each time,
// so every page touched new memory again: on a virtual machine these page faults took about
// half of a 2 000-row list's print. ApplyMemoryPolicy(), called once at the start, keeps up
// to 64 MB of freed heap for reuse and takes blocks below 32 MB from the heap. Nothing where
// the C library has no such settings.
void ApplyMemoryPolicy();
