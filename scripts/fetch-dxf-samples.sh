#!/usr/bin/env bash
# Gathers real DXF drawings, written by other programs, into build/dxf-samples
# for the tests, from Debian packages:
# - librecad-data: the hatch patterns (some written by AutoCAD with CRLF line
#   ends, some by dxflib or libdxfrw, most bare files with only a few tables
#   and LINE entities), the four misc parts (MTEXT, HATCH, arcs), the
#   architect's furniture blocks (TEXT, INSERT, LWPOLYLINE, ELLIPSE) and the
#   plant symbols (most of them full AC1021 files, with classes, objects and
#   unused blocks of hatched arrows, from a writer none of the others use);
#   many of them write their group codes without leading blanks. 131 files,
#   land in patterns/ and library/.
# - freecad-common: the drawing templates (frames and title blocks of lines
#   and texts, group codes without blanks) and a square. 19 files, in
#   freecad-common/.
# - openscad-testing-data: small test drawings (circles, arcs, ellipses,
#   polylines, inserts, one with decimal commas). 33 files, in
#   openscad-testing-data/.
# - assimp-testmodels: a 3D modeller's exports, meshes of 3DFACE entities
#   (an egg) and polyface meshes (a penguin), and a line test. 4 files, in
#   assimp-testmodels/.
# 187 files, 9 MB, from 49 MB of packages; fetched and unpacked once.
# Beside them, in ezdxf/, the drawings that the writer of the DXF library
# ezdxf (python3-ezdxf) makes with scripts/make-ezdxf-drawings.py: blocks,
# curves, hatches, dimensions, texts, own axes, hidden layers, meshes and
# extents of every kind. 11 files, written once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/dxf-samples"
# Written when every package is in; a new list of packages gets a new name.
done_mark="$out/complete-4-packages-plants"

if [ ! -f "$out/ezdxf/complete" ]; then
  "$top/scripts/make-ezdxf-drawings.py" "$out/ezdxf"
  touch "$out/ezdxf/complete"
fi
if [ -f "$done_mark" ]; then exit 0; fi
mkdir -p "$out/download"
cd "$out/download"

# unpack PACKAGE FOLDER STRIP PATTERN...: the package's files that match a
# pattern, into FOLDER with the first STRIP parts of their paths dropped.
unpack() {
  local package=$1 folder=$2 strip=$3
  shift 3
  # apt-get download needs no root; it leaves the .deb in the current folder.
  [ -n "$(ls "${package}"_*.deb 2>/dev/null)" ] || apt-get download "$package"
  mkdir -p "$folder"
  dpkg-deb --fsys-tarfile "${package}"_*.deb |
    tar -x -C "$folder" --strip-components="$strip" --wildcards "$@"
}

librecad=()
for folder in patterns library/misc library/plan/architect library/plan/vegetation; do
  librecad+=("./usr/share/librecad/$folder/*.dxf")
done
# Drops ./usr/share/librecad: the files land in patterns/, library/misc/, ...
unpack librecad-data "$out" 4 "${librecad[@]}"
# Drops ./usr/share/<program>: the files land in <package>/Mod/..., ...
unpack freecad-common "$out/freecad-common" 4 '*.dxf'
unpack openscad-testing-data "$out/openscad-testing-data" 4 '*.dxf'
unpack assimp-testmodels "$out/assimp-testmodels" 4 './usr/share/assimp/models/DXF/*.dxf'
touch "$done_mark"
find "$out" -name '*.dxf' -not -path '*/download/*' | wc -l
