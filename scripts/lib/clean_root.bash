# Clean Debian 12 roots for the fresh-machine checks: debootstrap into a
# temporary directory, this machine's package access carried in (its apt
# sources and settings, pip configuration and certificate bundle, nothing of
# the project's), commands run inside with chroot.
#
# Sourced by scripts/check_clean_root and scripts/check_portable_wheel. Needs
# root, debootstrap and unshare (util-linux). Every root made here is unmounted
# and removed when the sourcing script exits.

CLEAN_ROOT_SUITE=bookworm
CLEAN_ROOT_USER_ID=1000
CLEAN_ROOTS=()

clean_root_die() {
    echo "$*" >&2
    exit 1
}

clean_root_require() {
    [[ "$(id -u)" -eq 0 ]] || clean_root_die "${0##*/}: needs root (debootstrap, chroot, mounts)"
    command -v debootstrap >/dev/null || clean_root_die "${0##*/}: needs debootstrap (apt-get install debootstrap)"
    command -v unshare >/dev/null || clean_root_die "${0##*/}: needs unshare (util-linux)"
}

# The first Debian archive among this machine's apt sources.
clean_root_mirror() {
    local uri
    uri="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' |
           tr ' ' '\n' | grep -v -- '-security' | head -n 1)"
    [[ -n "$uri" ]] || uri="$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
                              /etc/apt/sources.list 2>/dev/null | grep -v -- '-security' | head -n 1)"
    echo "${uri:-http://deb.debian.org/debian}"
}

# Runs the command, then prints how long it took beside the label (and adds
# the line to the file $CLEAN_ROOT_TIMINGS when set); fails as the command does.
timed() {
    local label="$1" start status=0 elapsed line
    shift
    start=$(date +%s%N)
    "$@" || status=$?
    elapsed=$((($(date +%s%N) - start) / 100000000))
    line="$(printf '%6d.%d s  %s' $((elapsed / 10)) $((elapsed % 10)) "$label")"
    ((status)) && line+="  (FAILED, exit $status)"
    echo "$line"
    [[ -z "${CLEAN_ROOT_TIMINGS:-}" ]] || echo "$line" >>"$CLEAN_ROOT_TIMINGS"
    return "$status"
}

# Local directories that the pip configuration or environment points at
# (find-links, file:// indexes: a .../simple index with the files beside it).
clean_root_pip_dirs() {
    { python3 -m pip config list 2>/dev/null | sed "s/^[^=]*='\(.*\)'$/\1/"; echo "${PIP_FIND_LINKS:-}"; } |
        tr ' ' '\n' | sed -e 's|^file://||' -e 's|/simple/\?$||' | while read -r path; do
            [[ "$path" == /* && -d "$path" ]] && echo "$path"
        done | sort -u
}

# A new root with the minimal base system, in a fresh temporary directory:
# its path is left in CLEAN_ROOT.
clean_root_create() {
    local root
    root="$(mktemp -d "${TMPDIR:-/tmp}/clean-root.XXXXXX")"
    chmod 755 "$root"  # its / must be open to the test user
    CLEAN_ROOTS+=("$root")
    CLEAN_ROOT="$root"
    debootstrap --variant=minbase "$CLEAN_ROOT_SUITE" "$root" "$(clean_root_mirror)" >"$root.debootstrap.log" 2>&1 ||
        clean_root_die "debootstrap failed; see $root.debootstrap.log"
    rm -f "$root.debootstrap.log"
    clean_root_carry_access "$root"
    clean_root_mount "$root"
}

clean_root_carry_access() {
    local root="$1" item home
    # apt: sources, settings and keys, in place of debootstrap's.
    for item in sources.list sources.list.d apt.conf.d auth.conf.d preferences.d trusted.gpg trusted.gpg.d keyrings; do
        rm -rf "${root:?}/etc/apt/$item"
        [[ -e "/etc/apt/$item" ]] && cp -a "/etc/apt/$item" "$root/etc/apt/"
    done
    for item in /usr/share/keyrings/*; do
        [[ -e "$root$item" ]] || cp -a "$item" "$root$item"
    done
    # Certificates: the bundle, and the local authorities it is built from.
    mkdir -p "$root/etc/ssl/certs" "$root/usr/local/share/ca-certificates"
    cp -a /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
    # pip: system-wide and root's configuration, also given to the test user.
    [[ -e /etc/pip.conf ]] && cp -a /etc/pip.conf "$root/etc/"
    [[ -e /etc/xdg/pip ]] && mkdir -p "$root/etc/xdg" && cp -a /etc/xdg/pip "$root/etc/xdg/"
    for home in root "home/tester"; do
        if [[ -e "$HOME/.config/pip" ]]; then
            mkdir -p "$root/$home/.config"
            cp -a "$HOME/.config/pip" "$root/$home/.config/"
        fi
    done
    cp -L /etc/resolv.conf /etc/hosts "$root/etc/"
    # A user without root and without sudo.
    chroot "$root" useradd --uid "$CLEAN_ROOT_USER_ID" --home-dir /home/tester --shell /bin/bash tester
    chown -R "$CLEAN_ROOT_USER_ID:$CLEAN_ROOT_USER_ID" "$root/home/tester"
}

clean_root_mount() {
    local root="$1" dir
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t sysfs sysfs "$root/sys"
    # Local package directories named by the pip configuration, read-only at the same paths.
    while read -r dir; do
        mkdir -p "$root$dir"
        mount --bind -o ro "$dir" "$root$dir"
    done < <(clean_root_pip_dirs)
}

# Unmounts everything under the root, then removes it without crossing into any mount.
clean_root_destroy() {
    local root="$1" mnt
    [[ -d "$root" ]] || return 0
    for mnt in $(findmnt -rn -o TARGET | grep "^$root/" | sort -r); do
        umount "$mnt" 2>/dev/null || umount -l "$mnt"
    done
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        echo "left $root in place: something is still mounted under it" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
}

clean_root_destroy_all() {
    local root
    for root in "${CLEAN_ROOTS[@]}"; do clean_root_destroy "$root"; done
}
trap clean_root_destroy_all EXIT

# clean_root_run ROOT [--user] [--offline] [--cd DIR] -- COMMAND...
# Runs COMMAND in the root with a clean environment plus this machine's pip
# and certificate settings: as root, or as the user "tester" (no root, no
# sudo unless installed later); --offline takes the network away.
clean_root_run() {
    local root="$1" user=root home=/root offline=() cd=/ var
    shift
    while [[ "$1" != -- ]]; do
        case "$1" in
        --user) user=tester home=/home/tester ;;
        --offline) offline=(unshare --net) ;;
        --cd) cd="$2"; shift ;;
        esac
        shift
    done
    shift
    local environment=(HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 TERM=dumb
                       PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
    for var in $(compgen -e); do
        case "$var" in
        PIP_* | SSL_CERT_* | REQUESTS_CA_BUNDLE | CURL_CA_BUNDLE) environment+=("$var=${!var}") ;;
        esac
    done
    local userspec=()
    [[ "$user" == tester ]] && userspec=(--userspec="$CLEAN_ROOT_USER_ID:$CLEAN_ROOT_USER_ID")
    "${offline[@]}" chroot "${userspec[@]}" "$root" /usr/bin/env -i "${environment[@]}" \
        /bin/bash -c 'cd "$1" && shift && exec "$@"' run "$cd" "$@"
}
