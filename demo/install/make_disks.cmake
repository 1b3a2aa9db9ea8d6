# Writes the demo's two install disks, run by the build as
#   cmake -DRKTOOL=... -DSETUP=... [-DSTRIP=...] -DVERSION=... -DOUT=... -DFILES="a;b;..." -P make_disks.cmake
# OUT/TUMBLE1 (volume label TUMBLE1) holds the setup program, its script SETUP.CFG and the first
# part of the archive TUMBLE.ARC; OUT/TUMBLE2 holds the second part, TUMBLE.002. The archive packs
# every file of the demo build (FILES) and is split into two parts of about equal size, so the
# disks follow the game as it grows. The script also makes a program group with the game's item
# and records the installed folder and VERSION in the registry.
cmake_minimum_required(VERSION 3.25)
foreach(var RKTOOL SETUP VERSION OUT FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_disks.cmake needs -D${var}=...")
  endif()
endforeach()

set(disk1 ${OUT}/TUMBLE1)
set(disk2 ${OUT}/TUMBLE2)
set(staging ${OUT}/staging)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${disk1} ${disk2} ${staging})

# The members are the game's files under their own names; their sizes tell setup the space needed.
set(members)
set(unpacked 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(COPY_FILE ${file} ${staging}/${name})
  file(SIZE ${file} size)
  math(EXPR unpacked "${unpacked} + ${size}")
  list(APPEND members ${name})
endforeach()

execute_process(
  COMMAND ${RKTOOL} arc create --parts 2 -C ${staging} ${staging}/TUMBLE.ARC ${members}
  OUTPUT_QUIET
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "rktool arc create failed")
endif()
file(RENAME ${staging}/TUMBLE.ARC ${disk1}/TUMBLE.ARC)
if(EXISTS ${staging}/TUMBLE.002)
  file(RENAME ${staging}/TUMBLE.002 ${disk2}/TUMBLE.002)
endif()
file(REMOVE_RECURSE ${staging})

file(COPY_FILE ${SETUP} ${disk1}/SETUP)
# A disk carries the program without its debugging information.
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-debug ${disk1}/SETUP RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${STRIP} failed on the setup program")
  endif()
endif()
file(CHMOD ${disk1}/SETUP FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)

# The install script, with DOS line ends as on the disks it imitates. The archive's second part is
# asked for by setup itself when the first part runs out; the INSERTDISK line names that disk.
set(script
  "REM Tumbleroo Demo: installs the game from two disks."
  "TITLE \"Tumbleroo Demo\" Bold 32"
  "UNINSTALL YES"
  "DEFAULTDIR \\GAMES\\TUMBLE NOASKDRIVE"
  "OVERWRITEFILE YES"
  "MINDISKSPACE ${unpacked}"
  "BEGINFIRSTSCREEN"
  "Welcome to the Tumbleroo Demo."
  "It is installed from two disks."
  "ENDFIRSTSCREEN"
  "POPMESSAGE 1"
  "Copying the Tumbleroo Demo..."
  "ENDPOP"
  "FILE TUMBLE.ARC POPID=1"
  "INSERTDISK \"Tumbleroo Demo disk 2\" \"TUMBLE2\""
  "REM The menu item starts the game, which zorbo plays as TUMBLE.EXE would have been."
  "WINITEM \"Tumbleroo Demo\" \"$DEFAULTDIR$\\TUMBLE.EXE\" \"Tumbleroo Demo\" \"$DEFAULTDIR$\\\""
  "BEGINREGISTRY"
  "KEY NEW \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tumbleroo\\Demo\""
  "VALUE STRING REPLACE \"Path\" \"$DEFAULTDIR$\""
  "VALUE STRING REPLACE \"Version\" \"${VERSION}\""
  "ENDREGISTRY"
  "BEGINLASTSCREEN"
  "The Tumbleroo Demo is installed. Have fun!"
  "ENDLASTSCREEN")
list(JOIN script "\r\n" text)
file(WRITE ${disk1}/SETUP.CFG "${text}\r\n")
