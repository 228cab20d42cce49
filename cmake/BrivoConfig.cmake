# Build-time configuration. Every value here is settled when the program is built and becomes
# a constant in generated/build_config.h; nothing is read from the environment at run time.

set(BRIVO_FLAVOR "" CACHE STRING "Flavour name handed over by the build tool (empty: none)")
set(BRIVO_FLAVOR_SETTING "prod" CACHE STRING "Second flavour setting: prod or stage")
set(BRIVO_ENV "prod" CACHE STRING "Environment: prod, stage or local (empty: the flavour decides)")
option(BRIVO_RELEASE "Release build: refuses the local environment" OFF)
set(API_BASE_URL "" CACHE STRING "Named in the local-environment refusal; not read")

set(BRIVO_PROD_BASE_URL "https://api.brivo.app/api" CACHE STRING "Production service address")
set(BRIVO_STAGE_BASE_URL "https://stage-api.brivo.app/api" CACHE STRING "Staging service address")
set(BRIVO_LOCAL_BASE_URL "http://localhost:8787" CACHE STRING "Development service on this machine")

# Firebase web app registrations of the two projects.
set(BRIVO_FIREBASE_PROD_API_KEY "Vn2pLc8Rt5WqZ1kMx7Hd4Fs9Bj6Ye3Ga0Uo-Ti_" CACHE STRING "")
set(BRIVO_FIREBASE_PROD_APP_ID "1:482913760215:web:3f9a1c7e5b2d48a6c0e917" CACHE STRING "")
set(BRIVO_FIREBASE_PROD_SENDER_ID "482913760215" CACHE STRING "")
set(BRIVO_FIREBASE_PROD_PROJECT_ID "brivo-prod" CACHE STRING "")
set(BRIVO_FIREBASE_PROD_AUTH_DOMAIN "brivo-prod.firebaseapp.com" CACHE STRING "")
set(BRIVO_FIREBASE_PROD_STORAGE_BUCKET "brivo-prod.appspot.com" CACHE STRING "")
set(BRIVO_FIREBASE_STAGE_API_KEY "Mb7tQe2WkR9sLp4NzH6cYv1DfJ8gUa3Xo5Tr0Ki" CACHE STRING "")
set(BRIVO_FIREBASE_STAGE_APP_ID "1:730418265902:web:9d04b6e2a71c35f8e2b4d1" CACHE STRING "")
set(BRIVO_FIREBASE_STAGE_SENDER_ID "730418265902" CACHE STRING "")
set(BRIVO_FIREBASE_STAGE_PROJECT_ID "brivo-stage" CACHE STRING "")
set(BRIVO_FIREBASE_STAGE_AUTH_DOMAIN "brivo-stage.firebaseapp.com" CACHE STRING "")
set(BRIVO_FIREBASE_STAGE_STORAGE_BUCKET "brivo-stage.appspot.com" CACHE STRING "")

if(BRIVO_RELEASE)
  set(BRIVO_RELEASE_VALUE true)
else()
  set(BRIVO_RELEASE_VALUE false)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${PROJECT_BINARY_DIR}/generated/build_config.h @ONLY)
