#pragma once

// Holds the places of standard input, output and error that the program was
// started without (`>&-`): each is opened read-only on the null device, so
// that no file the program opens later takes its number and receives what is
// meant for the stream, and every write to it fails as a write to a closed
// stream should. Nothing to do on Windows.
void HoldClosedStandardStreams();
