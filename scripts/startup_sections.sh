#!/usr/bin/env bash
# Writes cmake/startup_sections.txt: the code sections of our libraries that a first start runs, from its launch
# to 20 s at rest on "/bienvenue". The libraries' link lays them out together, so that a start maps a few
# contiguous pages of each library instead of a 64 KB window of the file around every function it calls.
# Run it on a built tree (build/ by default, or the folder given) under a virtual display, with valgrind installed:
#   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/startup_sections.sh [build-folder]
# then build again. A section the list names and the code no longer has is skipped by the link; a new function the
# list lacks keeps its place among the others, so a stale list costs memory, never correctness.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
export LASOREL_DATA="$work/data" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
valgrind --tool=callgrind --callgrind-out-file="$work/calls" --demangle=no --dump-line=no --compress-strings=no \
  --compress-pos=no "$build/bin/LaSorel" >"$work/journal" 2>&1 &
program=$!
for _ in $(seq 1 600); do
  grep -q "Démarrage terminé" "$work/journal" && break
  sleep 0.5
done
grep -q "Démarrage terminé" "$work/journal" || { cat "$work/journal" >&2; kill -KILL "$program"; exit 1; }
sleep 20
callgrind_control --dump "$program" >/dev/null
for _ in $(seq 1 60); do
  compgen -G "$work/calls.*" >/dev/null && break
  sleep 0.5
done
kill -KILL "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
# The static initialisers first (every start runs them all), then the functions each of our libraries ran (each has
# a block of its own under its library's ob=). A constructor or destructor is named by its complete-object symbol,
# while its section is named by the base-object one it aliases (C1/D1 -> C2/D2): both are listed.
python3 - "$work"/calls.* >cmake/startup_sections.txt <<'EOF'
import re
import sys
libraries = ("/core/libsorel_core.so", "/app/libapp.so", "/ui/libsorel_ui.so")
seen, order = set(), []
for path in sys.argv[1:]:
    library = None
    for line in open(path, errors="replace"):
        if line.startswith("ob="):
            library = line[3:].strip()
        elif line.startswith("fn=") and library and library.endswith(libraries):
            name = line[3:].strip()
            if name.startswith(("0x", "_GLOBAL__sub_I")):
                continue
            for section in (name, re.sub(r"([CD])1E", r"\g<1>2E", name, count=1)):
                if section not in seen:
                    seen.add(section)
                    order.append(section)
print(".text.startup.*")
for name in order:
    print(".text." + name)
EOF
echo "cmake/startup_sections.txt: $(wc -l <cmake/startup_sections.txt) functions"
