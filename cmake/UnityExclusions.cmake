# Units kept out of the unity batches, because a file-local name of theirs is
# also used by another unit of the same target (scripts/check-unity-names.py
# finds these). Renaming the name lets a unit back in; prefer that for new code.
set(VELMIRA_UNITY_EXCLUDED
  lookandfeel/qaFlatLookAndFeelPainters.cpp
  lookandfeel/qaLookAndFeelPainters.cpp
  platform/core/ComponentStream.cpp
  platform/data/DataPacket.cpp
  platform/data/DataPacketXml.cpp
  platform/graphics/IcoCodec.cpp
  platform/graphics/MetafilePlayer.cpp
  platform/graphics/PainterCanvas.cpp
  platform/graphics/WmfWriter.cpp
  platform/net/HttpClient.cpp
  platform/rtl/Conversions.cpp
  platform/rtl/DateTime.cpp
  platform/rtl/EditMask.cpp
  platform/rtl/FloatDecimal.cpp
  platform/rtl/StrUtils.cpp
  platform/ui/Dialogs.cpp
  platform/ui/WidgetBridge.cpp
  report/components/ppBarCodDrwCmd.cpp
  report/components/ppBarCode2DDataMatrix.cpp
  report/engine/ppAutoSearchDialog.cpp
  report/engine/ppAutoSearchField.cpp
  report/engine/ppBackgroundPrint.cpp
  report/export/ppRTFDevice.cpp
  report/export/ppSmlStyles.cpp
  report/export/ppXHTMLInstruction.cpp
  report/export/ppXHTMLPage.cpp
  report/foundation/ppDrawInfo.cpp
  report/foundation/ppGraphicsDevice.cpp
  report/foundation/ppMetaGraphics.cpp
  report/foundation/ppPage.cpp
  report/foundation/ppPrinterSetup.cpp
  report/model/ppBands.cpp
  report/model/ppClass.cpp
  report/model/ppDB.cpp
  report/pdf/ppPDFCanvas.cpp
  report/pdf/ppPDFMetaData.cpp
  report/preview/ppTabbedNoteBook.cpp
  report/themes/ppWKVAluminumTheme.cpp
  report/themes/ppWKVOffice2003Theme.cpp
  report/themes/ppWKVOfficeXPTheme.cpp
  report/toolbar/ppWKDItem.cpp
  tests/app/KELBDBGridConsultaTest.cpp
  tests/app/QuotationDataTest.cpp
  tests/platform/data/DataPacketTest.cpp
  tests/platform/data/DataPacketXmlTest.cpp
)

# Marks the excluded units in every target that compiles them. Source
# properties belong to a folder, so this runs once all folders are known.
function(velmira_apply_unity_exclusions)
  set(targets)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${found})
    list(APPEND folders ${below})
  endwhile()
  list(TRANSFORM VELMIRA_UNITY_EXCLUDED PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE units)
  set_source_files_properties(${units} TARGET_DIRECTORY ${targets}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
