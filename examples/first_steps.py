"""First steps: import the module and show what it has."""

import orvane.tabrix as tabrix

print("module:", tabrix.__name__)
print("file:", tabrix.__file__)
names = sorted(name for name in dir(tabrix) if not name.startswith("__"))
print("attributes:", ", ".join(names) if names else "(none yet)")
