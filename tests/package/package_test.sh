#!/usr/bin/env bash
# The Debian package, made from the built tree with cpack (nothing is rebuilt): its files, its
# conffile and its Depends line; then, where the test runs as root with dpkg, installed, used by
# an ordinary account (nobody) and purged again, whatever happened in between.
# Usage: package_test.sh BUILD_DIR. Exit 77: skipped.
set -euo pipefail
build_dir="$1"
command -v dpkg-deb >/dev/null && command -v cpack >/dev/null || { echo "SKIP: no dpkg-deb or cpack"; exit 77; }

work="$(mktemp -d)"
installed_here=0
made_group=0
made_data=0
cleanup() {
    if [ "$installed_here" = 1 ]; then
        run_dpkg --purge velora-zivov || cat "$work/dpkg.log" >&2
    fi
    [ "$made_data" = 1 ] && rm -rf /var/lib/velora-zivov
    [ "$made_group" = 1 ] && groupdel velora 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# dpkg, waiting (up to five minutes) while another installation holds its lock.
run_dpkg() {
    local tries=0 status=0
    while :; do
        status=0
        DEBIAN_FRONTEND=noninteractive dpkg "$@" >"$work/dpkg.log" 2>&1 || status=$?
        if [ "$status" = 0 ] || ! grep -q "lock" "$work/dpkg.log" || [ "$tries" -ge 300 ]; then
            return "$status"
        fi
        tries=$((tries + 1))
        sleep 1
    done
}
expect_in() { # text pattern what
    grep -qE -- "$2" <<<"$1" || fail "$3: « $2 » absent de :
$1"
}

# Installation tests of two builds never run at once: one package, one /var/lib.
exec 9>/tmp/velora-package-test.lock
flock 9

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/out/velora-zivov_*_amd64.deb)"

contents="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/velora-zivov ./usr/bin/velora-cli \
            ./usr/lib/velora-zivov/velora-cli-commands.so ./usr/lib/velora-zivov/velora-cli-report.so \
            ./usr/lib/velora-zivov/velora-pdf.so \
            ./usr/lib/velora-zivov/velora-images.so ./usr/share/velora-zivov/Velora_Zivov.ico \
            ./usr/share/applications/velora-zivov.desktop ./usr/share/icons/hicolor/48x48/apps/velora-zivov.png \
            ./usr/share/man/man1/velora-zivov.1 ./usr/share/man/man1/velora-cli.1 \
            ./usr/share/doc/velora-zivov/copyright ./etc/velora-zivov/velora.toml; do
    expect_in "$contents" " ${file//./\\.}$" "dpkg-deb -c"
done
# Nothing of the build's own layout: no velora.toml beside the programs, no module in /usr/bin.
! grep -qE "usr/bin/(velora\.toml|.*\.so)$" <<<"$contents" || fail "velora.toml or a module in /usr/bin"

info="$(dpkg-deb -I "$deb")"
expect_in "$info" "conffiles" "dpkg-deb -I"
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libcurl4 libespeak-ng1 libarchive13 libpq5 espeak-ng-data \
               hunspell-fr fonts-noto-color-emoji qt6-translations-l10n fonts-opendyslexic libqt6widgets6 \
               libgraphicsmagick-q16-3; do
    expect_in "$depends" "(^|, )$package( |,|$)" "Depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/velora-zivov/velora.toml || fail "conffile"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./etc/velora-zivov/velora.toml | grep -qx 'data_root = "/var/lib/velora-zivov"' ||
    fail "data_root of the machine's configuration"
# No teacher password where every account reads it: the first login asks for one.
machine_config="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./etc/velora-zivov/velora.toml)"
! grep -qE '^[[:space:]]*(default_password|teacher_password_hash)[[:space:]]*=' <<<"$machine_config" ||
    fail "the machine's configuration ships a teacher password"
# The installed programs name no folder of the build (modules are found only where they are).
mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
! grep -rlF "$build_dir" "$work/tree" || fail "a build path is written into the package"

if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null || ! command -v runuser >/dev/null; then
    echo "package checked; installation skipped (not root, or no dpkg)"
    exit 0
fi
if dpkg-query -W -f='${Status}' velora-zivov 2>/dev/null | grep -q "install ok installed"; then
    echo "package checked; installation skipped: velora-zivov is installed on this machine already"
    exit 0
fi

getent group velora >/dev/null || made_group=1
[ -e /var/lib/velora-zivov ] || made_data=1
installed_here=1
run_dpkg -i "$deb" || { cat "$work/dpkg.log"; fail "dpkg -i"; }

[ "$(stat -c '%G %a' /var/lib/velora-zivov)" = "velora 2775" ] || fail "/var/lib/velora-zivov: $(stat -c '%U:%G %a' /var/lib/velora-zivov)"
[ "$(velora-cli --version)" = "$(dpkg-deb -f "$deb" Version | sed 's/^/velora-cli /')" ] || fail "velora-cli --version"

# A dictation for `correct`, where the shared data are.
mkdir -p "/var/lib/velora-zivov/VL_Dictées/CM1"
printf 'Le chat dort sur le tapis.' >"/var/lib/velora-zivov/VL_Dictées/CM1/Le chat.txt"
chgrp -R velora /var/lib/velora-zivov/VL_Dictées
printf 'Le chat dors sur le tapis.\n' >"$work/copie.txt"
chmod 755 "$work"
chmod 644 "$work/copie.txt"

# A pupil outside the group: the account's own folder, and the line that says why.
own="$work/nobody-data"
mkdir "$own" && chown nobody "$own"
out="$(cd / && runuser -u nobody -- env XDG_DATA_HOME="$own" velora-cli results 2>&1)" || fail "results outside the group: $out"
expect_in "$out" "Vos données sont dans « $own/velora-zivov » : le dossier commun « /var/lib/velora-zivov » n'est pas accessible en écriture" "notice"

# The window starts for that account too, and says where its data are (setpriv execs the program,
# so $window is its own process id).
(cd / && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME=/nonexistent \
     XDG_DATA_HOME="$own" QT_QPA_PLATFORM=offscreen VELORA_HEADLESS_DIALOGS=1 VELORA_TRACE_STARTUP=1 \
     velora-zivov >"$work/window.log" 2>&1) &
window=$!
for _ in $(seq 600); do
    grep -q "fenêtre affichée" "$work/window.log" 2>/dev/null && break
    kill -0 "$window" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$window" 2>/dev/null || true
wait "$window" || true
expect_in "$(cat "$work/window.log")" "fenêtre affichée" "window as nobody"
expect_in "$(cat "$work/window.log")" "\[DONNÉES\] Vos données sont dans « $own/velora-zivov »" "window's notice"
[ -f "$own/velora-zivov/Velora_Q.db" ] || fail "the window made no database in $own/velora-zivov"

# A pupil of the group: the shared folder, silently; the result lands in its database.
out="$(cd / && runuser -u nobody -g velora -- velora-cli correct --class CM1 --dictation "Le chat" --name Léa \
       --text "$work/copie.txt" 2>&1)" || fail "correct in the group: $out"
expect_in "$out" '"mistakes":1' "correct"
! grep -q "Vos données" <<<"$out" || fail "notice in the shared folder: $out"
[ -f /var/lib/velora-zivov/Velora_Q.db ] || fail "no database in /var/lib/velora-zivov"
# Made group-writable, so the next account of the group adds its own results.
[ "$(stat -c '%G' /var/lib/velora-zivov/Velora_Q.db)" = velora ] && [ -n "$(find /var/lib/velora-zivov/Velora_Q.db -perm -g+w)" ] ||
    fail "database not writable by the group: $(stat -c '%U:%G %a' /var/lib/velora-zivov/Velora_Q.db)"
out="$(cd / && runuser -u nobody -g velora -- velora-cli results 2>&1)" || fail "results in the group: $out"
expect_in "$out" "Léa" "results"

# A missing module: the French message naming the package, and no other copy is tried: not the
# build's (planted there if the build has none), nor one in the working folder. strace sees every
# file the program and its children open or probe (openat, access, stat...).
mv /usr/lib/velora-zivov/velora-cli-commands.so "$work/"
planted=""
if [ ! -e "$build_dir/bin/velora-cli-commands.so" ]; then
    planted="$build_dir/bin/velora-cli-commands.so"
    mkdir -p "$build_dir/bin" && cp "$work/velora-cli-commands.so" "$planted"
fi
status=0
out="$(cd "$build_dir/bin" && strace -f -qq -e trace=%file -o "$work/files.log" velora-cli results 2>&1)" || status=$?
[ -n "$planted" ] && rm -f "$planted"
mv "$work/velora-cli-commands.so" /usr/lib/velora-zivov/
[ "$status" != 0 ] || fail "ran without its module"
expect_in "$out" "Module velora-cli-commands.so introuvable : réinstallez le paquet velora-zivov." "missing module"
grep -q "openat(" "$work/files.log" || fail "strace saw no openat"
module_calls="$(grep -F "velora-cli-commands.so" "$work/files.log" || true)"
! grep -F "$build_dir" <<<"$module_calls" || fail "the build's module was looked at"
! grep -E '"[^/"][^"]*velora-cli-commands\.so"' <<<"$module_calls" || fail "a module was looked for in the working folder"
! grep "openat(" <<<"$module_calls" | grep -v ENOENT || fail "a module was opened"
grep -qE '"/usr/bin/\.\./lib/velora-zivov/velora-cli-commands\.so"' <<<"$module_calls" ||
    fail "the installed place was not tried: $module_calls"
# An admin's edit survives a reinstall; purge leaves the results.
echo '# édité par l’administrateur' >>/etc/velora-zivov/velora.toml
run_dpkg --force-confold -i "$deb" || { cat "$work/dpkg.log"; fail "reinstall"; }
grep -q "édité par l’administrateur" /etc/velora-zivov/velora.toml || fail "reinstall overwrote the configuration"
run_dpkg --purge velora-zivov || { cat "$work/dpkg.log"; fail "purge"; }
installed_here=0
[ ! -e /usr/bin/velora-cli ] && [ ! -e /etc/velora-zivov/velora.toml ] || fail "purge left the programs or the configuration"
[ -f /var/lib/velora-zivov/Velora_Q.db ] || fail "purge removed the results"
echo "package built, installed, used by nobody and purged"
