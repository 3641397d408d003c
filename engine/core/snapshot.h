// Numbered screenshots "snapshots/snapshot_NNNN.png". A request made during
// the fixed step is only queued; the back buffer is read once right before
// the frame is presented (the host's pre-present hook), so the file shows the
// frame as drawn, overlays included, not the previous one.
#pragma once

#include <string>
#include <vector>

// Queues one screenshot of the frame being made (F5, the automatic timer).
// Several requests in one frame give several files of the same picture.
void SaveSnapshot();

// Requests still waiting for a present.
int PendingSnapshotCount();
// Drops every waiting request (device loss, shutdown, tests).
void ClearSnapshotRequests();

// Writes every waiting request from the device's back buffer, then clears
// the queue. Installed as the host's pre-present hook by SaveSnapshot; safe
// to call with no device or no request (does nothing). Returns the number of
// files written.
int CaptureSnapshots();

// The folder screenshots go to ("snapshots"); tests point it elsewhere.
const std::string& GetSnapshotFolder();
void SetSnapshotFolder(const std::string& folder);

// The number of the next screenshot, given the file names in the folder:
// one above the highest "snapshot_<digits>...png" (prefix and suffix compared
// ignoring case), 0 when there is none. Names without leading digits, signed
// names and numbers too large for an int are ignored.
int NextSnapshotNumber(const std::vector<std::string>& fileNames);
// "snapshot_" + n with at least four digits + ".png".
std::string SnapshotFileName(int number);

// Writes an RGBA picture (top row first, alpha dropped) as the next numbered
// screenshot in the folder, creating the folder when needed. Returns the path
// written, or an empty string on failure (which leaves no file behind).
std::string WriteSnapshot(int width, int height, const unsigned char* rgba);
