#pragma once

#include <QString>

// Files and folders the test process cannot change. Permissions do not hold back root, nor a
// Windows test under Wine run by the host's root; there the file system's immutable flag does.

// Sets or clears the immutable flag of a file or folder (nobody, root included, may change,
// delete or add to it); false where the system cannot. Linux: the flag itself (root only).
// Windows under Wine: the flag of the host's file behind the Wine drive, through the host's chattr.
bool SetImmutable(const QString& path, bool on);

// True when permissions bind the test process (not Linux root, not Wine run by the host's root).
bool PermissionsBind();
