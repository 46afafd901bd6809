# The expected digests of the player's game files (host/game_digests.txt) are
# built into the host area as host/game_digests.inc in its generated folder. Each
# line is checked here: a role name, optionally followed by 64 lower-case
# hexadecimal digits.
set(TRX_DIGESTS_FILE ${CMAKE_SOURCE_DIR}/host/game_digests.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TRX_DIGESTS_FILE})
file(STRINGS ${TRX_DIGESTS_FILE} trx_digest_lines)
foreach(line IN LISTS trx_digest_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^[ \t]*(v120-base\\.apk|v120-split_config\\.arm64_v8a\\.apk|v120-split_asset_pack\\.apk|v120-split_config\\.en\\.apk|v120-split_config\\.xhdpi\\.apk|v120-libgamecore\\.so|v120-main\\.obb|v113-apk|v113-obb|v113-libgamecore\\.so)([ \t]+[0-9a-f]+)?[ \t]*$")
    message(FATAL_ERROR "host/game_digests.txt: not a role and a digest: ${line}")
  endif()
  if(CMAKE_MATCH_2)
    string(STRIP "${CMAKE_MATCH_2}" digest)
    string(LENGTH "${digest}" digest_length)
    if(NOT digest_length EQUAL 64)
      message(FATAL_ERROR "host/game_digests.txt: the digest is not 64 hexadecimal digits: ${line}")
    endif()
  endif()
endforeach()
file(READ ${TRX_DIGESTS_FILE} trx_digests_text)
file(CONFIGURE OUTPUT ${TRX_GEN_DIR}/trx_host/host/game_digests.inc
     CONTENT "R\"trxdigests(@trx_digests_text@)trxdigests\"\n" @ONLY)
