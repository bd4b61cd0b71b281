#!/usr/bin/env python3
"""The design checker itself: on a small tree it reports a missing path, a
glob that matches nothing and a function that is not under the folders its
paragraph gives, and passes names that are there.

usage: check_design_test.py CHECKER
"""
import os
import subprocess
import sys
import tempfile

DOC = """# Doc

`runtime/one.cpp` holds `present()`, and `Machine::present()` too.

`runtime/` also holds `elsewhere()`, which lives in kinds/ only.

- `runtime/missing.h` is gone, `runtime/*.zz` matches nothing.
- `README.md` is a bare name, `anywhere()` has no path near it.

```sh
`build/nothing` in a fenced block is a command, not a name
```
"""

EXPECTED = [
    "doc.md:5: function `elsewhere()` is not in runtime/",
    "doc.md:7: path `runtime/missing.h` is not in the tree",
    "doc.md:7: path `runtime/*.zz` is not in the tree",
]


def main(checker):
    with tempfile.TemporaryDirectory() as root:
        files = {
            "runtime/one.cpp": "int present() { return 1; }\n// elsewhere() in a comment\n",
            "kinds/two.cpp": "void elsewhere();\nvoid anywhere() {}\n",
            "README.md": "",
        }
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        with open(os.path.join(root, "doc.md"), "w") as f:
            f.write(DOC)
        run = subprocess.run([sys.executable, checker, root, "doc.md"], cwd=root,
                             capture_output=True, text=True)
        got = run.stdout.splitlines()
        if run.returncode != 1 or got != EXPECTED:
            print(f"status {run.returncode}, output:\n{run.stdout}{run.stderr}")
            print("wanted status 1 and:\n" + "\n".join(EXPECTED))
            return 1
        # The same tree with the faults taken out passes.
        good = "\n".join(l for l in DOC.split("\n")
                         if "elsewhere" not in l and "missing" not in l)
        with open(os.path.join(root, "doc.md"), "w") as f:
            f.write(good)
        run = subprocess.run([sys.executable, checker, root, "doc.md"], cwd=root,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(f"a sound document failed:\n{run.stdout}{run.stderr}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))
