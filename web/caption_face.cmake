# The web page's copy of the caption face: AR PL UMing TW (face 2 of Debian's
# uming.ttc) cut down by fontTools to the characters the captions and the
# learner's texts use. The
# face's embedded bitmaps (EBDT, EBLC: strikes of 11 to 16 pixels, which
# FreeType draws in place of the outlines at those sizes) are kept, unlike
# fontTools' default, so that the captions are the desktop's pixels; the
# tables fontTools cannot cut down (BDF, FFTM) are left out. All of the
# face's English name records are kept, its licence (the Arphic Public
# License, which asks to be kept in every copy) and the licence's address
# among them, where fontTools keeps only the names by default.
#
#   add_caption_face(<output file>)    a rule that writes the file
#
# Debian's own python3 is named: fontTools (python3-fonttools) is installed
# for it alone, and another python3 may come first on PATH.
set(SPRITE_DEMO_FACE_COLLECTION /usr/share/fonts/truetype/arphic/uming.ttc)
set(SPRITE_DEMO_FACE_INDEX 2)
set(SPRITE_DEMO_CAPTION_TEXT "←↑→↓")
# The learner's texts (the stages' captions, the key list, the pixels'
# stories): printable ASCII, the multiplication sign and the em dash.
set(SPRITE_DEMO_CAPTION_UNICODES "U+0020-007E,U+00D7,U+2014")

function(add_caption_face output)
  find_program(SPRITE_DEMO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${SPRITE_DEMO_SYSTEM_PYTHON} -m fontTools.subset ${SPRITE_DEMO_FACE_COLLECTION}
      --font-number=${SPRITE_DEMO_FACE_INDEX} --text=${SPRITE_DEMO_CAPTION_TEXT}
      --unicodes=${SPRITE_DEMO_CAPTION_UNICODES}
      --drop-tables-=EBDT,EBLC --drop-tables+=BDF,FFTM --name-IDs=* --output-file=${output}
    DEPENDS ${SPRITE_DEMO_FACE_COLLECTION}
    COMMENT "Cutting the caption face down to ${SPRITE_DEMO_CAPTION_TEXT}"
    VERBATIM)
endfunction()
