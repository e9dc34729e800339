#!/usr/bin/env bash
# Makes the Debian package from a built tree, unpacks it into a temporary root and checks
# what an installation gives: every file in its place and nothing that would name real
# traffic, the unpacked programs running, the name tables found in the installed folders
# in their order, manual pages that say what --help says, and a desktop entry and
# AppStream data that validate and point at files that exist.
#
#   unpack-test.sh CPACK BUILD_DIR VERSION
set -u
cpack=$1 build=$2 version=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- the package ---------------------------------------------------------------------
arch=$(dpkg --print-architecture)
deb="$tmp/out/lumo-tester_${version}_${arch}.deb"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb"); made:" && ls "$tmp/out"
    exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib: $depends"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }

id=cz.lumo.tester
files=(
    usr/bin/lumo-tester usr/bin/lumo-cli usr/bin/lumo-sim
    usr/lib/udev/rules.d/70-lumo-configurator.rules
    usr/share/applications/$id.desktop
    usr/share/icons/hicolor/scalable/apps/$id.svg
    usr/share/metainfo/$id.metainfo.xml
    usr/share/man/man1/lumo-tester.1.gz usr/share/man/man1/lumo-cli.1.gz usr/share/man/man1/lumo-sim.1.gz
    usr/share/doc/lumo-tester/examples/DevTypes.txt usr/share/doc/lumo-tester/examples/Extended.txt
    "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/wireshark/plugins/lumo.lua"
    "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/wireshark/extcap/lumo-extcap"
)
for f in "${files[@]}"; do
    [ -f "$root/$f" ] || fail "missing /$f"
done
for p in lumo-tester lumo-cli lumo-sim; do
    [ -x "$root/usr/bin/$p" ] || fail "/usr/bin/$p is not executable"
done
# The made-up samples are examples only: a DevTypes.txt anywhere else would be read as
# the tables of a real installation.
stray=$(cd "$root" && find . -name DevTypes.txt -o -name Extended.txt | grep -v '^\./usr/share/doc/lumo-tester/examples/')
[ -z "$stray" ] || fail "sample tables outside the examples: $stray"

# --- the unpacked programs -------------------------------------------------------------
for p in lumo-tester lumo-cli lumo-sim; do
    out=$("$root/usr/bin/$p" --version 2>&1)
    [ "$out" = "$p $version" ] || fail "$p --version said: $out"
done

work="$tmp/work"
mkdir -p "$work" "$tmp/home"
run_cli() { (cd "$work" && env -u XDG_DATA_HOME HOME="$tmp/home" "$@" "$root/usr/bin/lumo-cli" "${cli_args[@]}"); }

cli_args=(--simulate ping)
out=$(run_cli 2>&1)
[ $? -eq 0 ] && [ "$out" = "0" ] || fail "lumo-cli --simulate ping: $out"

# A ConfigAnswer naming device type 0010; the samples call it "Termostat TR-2".
answer="07 FE 01 09 00 0A 10 00 5A"
cli_args=(--simulate decode "$answer")
out=$(run_cli 2>"$tmp/stderr")
[[ "$out" == *"DevType=Termostat TR-2 "* ]] || fail "--simulate without tables: $out"
grep -qF "$root/usr/share/doc/lumo-tester/examples" "$tmp/stderr" ||
    fail "--simulate should name the installed examples: $(cat "$tmp/stderr")"

# Tables in each folder of the search order, added from the last to the first: the first
# folder that holds DevTypes.txt names the device type. Without XDG_DATA_HOME the user's
# folder is ~/.local/share/lumo-tester; a set one takes its place.
tables() { mkdir -p "$1" && printf '0010=%s\n' "$2" >"$1/DevTypes.txt"; }
xdg="$tmp/xdg"
steps=(
    "$root/usr/share/lumo-tester|System|"
    "$tmp/home/.local/share/lumo-tester|Home|"
    "$xdg/lumo-tester|Xdg|XDG_DATA_HOME=$xdg"
    "$root/usr/bin|Program|XDG_DATA_HOME=$xdg"
    "$work|Current|XDG_DATA_HOME=$xdg"
)
for step in "${steps[@]}"; do
    IFS='|' read -r dir name setting <<<"$step"
    tables "$dir" "$name"
    cli_args=(decode "$answer")
    out=$(run_cli $setting 2>&1)
    [[ "$out" == *"DevType=$name "* ]] || fail "tables in $dir should be used: $out"
done

# --- manual pages ----------------------------------------------------------------------
# Every option and subcommand --help names appears in the page, and the page is this
# version's.
page_text() { zcat "$root/usr/share/man/man1/$1.1.gz" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g'; }
check_page() {
    local program=$1 text=$2 help=$3 word
    for word in $(grep -oE -- '--[A-Za-z][A-Za-z0-9-]*' <<<"$help" | sort -u); do
        grep -qF -- "$word" <<<"$text" || fail "the manual page of $program lacks $word"
    done
}
for p in lumo-tester lumo-cli lumo-sim; do
    text=$(page_text "$p")
    grep -q "^\.TH .*\"$p $version\"" <<<"$text" || fail "$p.1 is not of version $version"
    check_page "$p" "$text" "$("$root/usr/bin/$p" --help)"
done
text=$(page_text lumo-cli)
subcommands=$("$root/usr/bin/lumo-cli" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$subcommands" ] || fail "lumo-cli --help lists no subcommands"
for sub in $subcommands; do
    part=$(awk -v sub_="$sub" '$0 ~ "^\\.SS \"lumo-cli " sub_ "[ \"]" { on = 1; next } /^\.S[SH] / { on = 0 } on' <<<"$text")
    [ -n "$part" ] || fail "lumo-cli.1 has no part for $sub"
    check_page "lumo-cli $sub" "$part" "$("$root/usr/bin/lumo-cli" "$sub" --help)"
done
if command -v groff >/dev/null; then
    for p in lumo-tester lumo-cli lumo-sim; do
        warnings=$(zcat "$root/usr/share/man/man1/$p.1.gz" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>&1)
        [ -z "$warnings" ] || fail "$p.1: $warnings"
    done
fi

# --- desktop entry, icon, AppStream data ---------------------------------------------
desktop="$root/usr/share/applications/$id.desktop"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
exec_line=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_line" ] || fail "the desktop entry starts $exec_line, which is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream data does not launch $id.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the AppStream data has no release $version"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
else
    echo "appstreamcli not installed: not run"
fi
if udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$root/usr/lib/udev/rules.d/70-lumo-configurator.rules" || fail "udevadm verify"
fi

[ "$failures" -eq 0 ] && echo "The package $(basename "$deb") installs and runs as it should."
exit $((failures > 0))
