#!/usr/bin/env bash
# check_install.sh BUILD_DIR [MODULE_DIR]: installs BUILD_DIR into a fresh prefix and checks that the
# extension library lies beside the program with only its two entry points, and that the file
# manager's module (when this build has one) lies in MODULE_DIR under the prefix and finds the library.
build=$(cd "$1" && pwd)
module_dir=${2:-}
# shellcheck source=../e2e/session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/session.sh"
e2e_work

prefix="$work/pre fix"
install_build "$build" "$prefix"

library="$prefix/bin/libqmext64.so"
[ -f "$library" ] || fail "bin/libqmext64.so is not installed"
[ -x "$prefix/bin/Quillmark64" ] || fail "bin/Quillmark64 is not beside the library"
if [ -f "$library" ]; then
    exports=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort | tr '\n' ' ')
    [ "$exports" = "DllCanUnloadNow DllGetClassObject " ] || fail "libqmext64.so exports: $exports"
    readelf -d "$library" | grep -Eq 'R(UN)?PATH' && fail "libqmext64.so carries a search path"
fi

if [ -n "$module_dir" ]; then
    module="$prefix/$module_dir/libqmext-nautilus.so"
    if [ ! -f "$module" ]; then
        fail "$module_dir/libqmext-nautilus.so is not installed"
    else
        exports=$(nm -D --defined-only "$module" | awk '{ print $3 }' | sort | tr '\n' ' ')
        [ "$exports" = "nautilus_module_initialize nautilus_module_list_types nautilus_module_shutdown " ] ||
            fail "the module exports: $exports"
        # The module names the library by its path relative to the module's own folder.
        relative=$(strings "$module" | grep -E '(\.\./)+.*libqmext64\.so$' | head -n1)
        [ -n "$relative" ] || fail "the module does not name the library relative to itself"
        [ -z "$relative" ] || [ "$(readlink -f "$(dirname "$module")/$relative")" = "$(readlink -f "$library")" ] ||
            fail "the module's path $relative does not reach bin/libqmext64.so"
    fi
fi
e2e_end
