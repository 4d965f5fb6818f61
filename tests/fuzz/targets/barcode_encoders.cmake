vpl_fuzz_add(barcode_encoders WORK FuzzBarcodeEncoders.cpp LIBS vpl_content)
