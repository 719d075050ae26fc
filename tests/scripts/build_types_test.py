"""Every configure preset, and every build type CMake knows, compiles with at least line tables, so
the log's stack traces name functions and lines in each of them. Configures only (a few seconds
each), in a temporary folder; nothing is built."""

import json
import pathlib
import shlex
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1])
presets = json.loads((source / "CMakePresets.json").read_text())["configurePresets"]
configurations = [(p["name"], p.get("cacheVariables", {})) for p in presets]
for build_type in ("Debug", "Release", "RelWithDebInfo", "MinSizeRel"):
    configurations.append((build_type, {"CMAKE_BUILD_TYPE": build_type}))

failures = []
with tempfile.TemporaryDirectory() as scratch:
    for name, variables in configurations:
        folder = pathlib.Path(scratch) / name
        defines = [f"-D{key}={value}" for key, value in variables.items()]
        defines += ["-DCHOMPTON_BUILD_TESTS=OFF", "-DCHOMPTON_BUILD_BENCH=OFF"]
        result = subprocess.run(["cmake", "-S", str(source), "-B", str(folder), "-G", "Ninja", *defines],
                                capture_output=True, text=True)
        if result.returncode != 0:
            failures.append(f"{name}: configure failed\n{result.stderr}")
            continue
        commands = json.loads((folder / "compile_commands.json").read_text())
        log = next(c["command"] for c in commands if c["file"].endswith("platform/core/log.cpp"))
        debug = [arg for arg in shlex.split(log) if arg.startswith("-g")]
        if not debug or debug[-1] == "-g0":
            failures.append(f"{name}: log.cpp compiles without line tables: {log}")
        else:
            print(f"{name}: {' '.join(debug)}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
