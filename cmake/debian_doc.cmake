# Makes one file of the Debian package's documentation; the build runs it as
#   cmake -DSOURCE=<file> -DOUTPUT=<file>.gz -DGZIP=<gzip>
#         [-DSCDOC=<scdoc> -DVERSION=<version> -DPARSECHANGELOG=<dpkg-parsechangelog>
#          -DCHANGELOG=<changelog>] -P debian_doc.cmake
# With SCDOC, SOURCE is a manual page's scdoc source: its @PROJECT_VERSION@ becomes VERSION, and
# scdoc turns it into roff dated as the newest entry of CHANGELOG, so that the page is the same
# whatever day it is built. The result is gzipped as Debian wants documentation, at the highest
# level and without the file name and time that gzip would otherwise keep. Stops with an error,
# making no OUTPUT, when a tool fails.
cmake_minimum_required(VERSION 3.25)

set(text ${SOURCE})
if(DEFINED SCDOC)
    string(REGEX REPLACE "\\.gz$" "" roff ${OUTPUT})
    set(PROJECT_VERSION ${VERSION})
    file(READ ${SOURCE} page)
    string(CONFIGURE "${page}" page @ONLY)
    file(WRITE ${roff}.scd "${page}")
    execute_process(COMMAND ${PARSECHANGELOG} -l ${CHANGELOG} -S Timestamp
                    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} ${stamp})
    execute_process(COMMAND ${SCDOC} INPUT_FILE ${roff}.scd OUTPUT_FILE ${roff}
                    COMMAND_ERROR_IS_FATAL ANY)
    set(text ${roff})
endif()
execute_process(COMMAND ${GZIP} -9 -n -c INPUT_FILE ${text} OUTPUT_FILE ${OUTPUT}.part
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}.part ${OUTPUT})
