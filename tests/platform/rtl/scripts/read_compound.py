#!/usr/bin/env python3
"""Reads a compound file with olefile, refusing any defect at the level
DEFECT_INCORRECT, and prints every stream's path, size and SHA-1, one a line,
then the root's class id. Prints SKIP when olefile is not installed."""
import hashlib
import sys

try:
    import olefile
except ImportError:
    # A python3 of its own (pyenv) ahead of Debian's on the path does not see
    # the Debian packages.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import olefile
    except ImportError:
        print("SKIP")
        sys.exit(0)

ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for path in sorted(ole.listdir(streams=True, storages=False)):
    data = ole.openstream(path).read()
    print("/".join(path), len(data), hashlib.sha1(data).hexdigest())
print("clsid", ole.root.clsid)
ole.close()
