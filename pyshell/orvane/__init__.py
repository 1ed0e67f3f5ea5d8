"""Package of the spreadsheet module and its bundled .NET runtime and assemblies."""

import os as _os

_here = _os.path.dirname(_os.path.abspath(__file__))

# The runtime host reads these when the module is first imported; a value set by the user wins.
for _variable, _folder in (
    ("NETCORE_WRAPPER_NETCORE_DIR_orvane", "runtime"),
    ("NETCORE_WRAPPER_ASSEMBLY_DIR_orvane", "assemblies"),
):
    if not _os.environ.get(_variable):
        _os.environ[_variable] = _os.path.join(_here, _folder)

del _variable, _folder, _here
