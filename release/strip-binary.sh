#!/bin/sh
# Splits a linked binary into what ships and its debug file.
#   strip-binary.sh OBJCOPY DATE_FILE BINARY SHIPPED DEBUG_FILE
# SHIPPED: BINARY stripped, with a debug link (name and CRC) to DEBUG_FILE.
# objcopy stamps the PE headers of both with SOURCE_DATE_EPOCH, read from
# DATE_FILE, instead of the time of the run.
set -eu
objcopy=$1 date_file=$2 binary=$3 shipped=$4 debug_file=$5
SOURCE_DATE_EPOCH=$(cat "$date_file")
export SOURCE_DATE_EPOCH
"$objcopy" --only-keep-debug "$binary" "$debug_file"
"$objcopy" --strip-all "$binary" "$shipped.stripped"
"$objcopy" --add-gnu-debuglink="$debug_file" "$shipped.stripped" "$shipped"
rm -f "$shipped.stripped"
