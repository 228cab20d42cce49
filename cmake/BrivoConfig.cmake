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
# The product's web site, where the sign-in screen's terms and privacy pages live.
set(BRIVO_WEB_HOST "https://brivo.app" CACHE STRING "The product's web site")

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

# Sign-in: Google's OAuth endpoints and Firebase Authentication's REST endpoints. Empty means the
# environment's own: Google's real hosts, or the fake service on this machine for a development
# build with BRIVO_ENV=local.
set(BRIVO_GOOGLE_ACCOUNTS_URL "" CACHE STRING "Google's authorisation host (empty: by environment)")
set(BRIVO_GOOGLE_TOKEN_URL "" CACHE STRING "Google's token host (empty: by environment)")
set(BRIVO_FIREBASE_IDENTITY_URL "" CACHE STRING "Firebase identity toolkit host (empty: by environment)")
set(BRIVO_FIREBASE_SECURETOKEN_URL "" CACHE STRING "Firebase token host (empty: by environment)")
# The desktop OAuth client registered with Google for this application; never logged.
set(BRIVO_GOOGLE_DESKTOP_CLIENT_ID "" CACHE STRING "Google desktop OAuth client id")
set(BRIVO_GOOGLE_DESKTOP_CLIENT_SECRET "" CACHE STRING "Google desktop OAuth client secret")
# Web OAuth client ids of the two Firebase projects (the plug-in sign-in of other platforms).
set(BRIVO_GOOGLE_SERVER_CLIENT_ID_PROD "" CACHE STRING "Web OAuth client id, production project")
set(BRIVO_GOOGLE_SERVER_CLIENT_ID_STAGE "" CACHE STRING "Web OAuth client id, staging project")

string(TOLOWER "${BRIVO_ENV}" _brivo_env_lower)
if(_brivo_env_lower STREQUAL "local" AND NOT BRIVO_RELEASE)
  set(_brivo_identity_default "http://127.0.0.1:8787")
  set(BRIVO_GOOGLE_ACCOUNTS_DEFAULT ${_brivo_identity_default})
  set(BRIVO_GOOGLE_TOKEN_DEFAULT ${_brivo_identity_default})
  set(BRIVO_FIREBASE_IDENTITY_DEFAULT ${_brivo_identity_default})
  set(BRIVO_FIREBASE_SECURETOKEN_DEFAULT ${_brivo_identity_default})
  # The fake service on this machine accepts any client; these only fill the empty settings.
  set(_brivo_client_id_default "brivo-local-desktop")
  set(_brivo_client_secret_default "brivo-local-secret")
else()
  set(BRIVO_GOOGLE_ACCOUNTS_DEFAULT "https://accounts.google.com")
  set(BRIVO_GOOGLE_TOKEN_DEFAULT "https://oauth2.googleapis.com")
  set(BRIVO_FIREBASE_IDENTITY_DEFAULT "https://identitytoolkit.googleapis.com")
  set(BRIVO_FIREBASE_SECURETOKEN_DEFAULT "https://securetoken.googleapis.com")
endif()
foreach(_setting GOOGLE_ACCOUNTS GOOGLE_TOKEN FIREBASE_IDENTITY FIREBASE_SECURETOKEN)
  if(BRIVO_${_setting}_URL STREQUAL "")
    set(BRIVO_${_setting}_EFFECTIVE "${BRIVO_${_setting}_DEFAULT}")
  else()
    set(BRIVO_${_setting}_EFFECTIVE "${BRIVO_${_setting}_URL}")
  endif()
endforeach()
set(BRIVO_GOOGLE_DESKTOP_CLIENT_ID_EFFECTIVE "${BRIVO_GOOGLE_DESKTOP_CLIENT_ID}")
set(BRIVO_GOOGLE_DESKTOP_CLIENT_SECRET_EFFECTIVE "${BRIVO_GOOGLE_DESKTOP_CLIENT_SECRET}")
if(BRIVO_GOOGLE_DESKTOP_CLIENT_ID STREQUAL "" AND DEFINED _brivo_client_id_default)
  set(BRIVO_GOOGLE_DESKTOP_CLIENT_ID_EFFECTIVE "${_brivo_client_id_default}")
  set(BRIVO_GOOGLE_DESKTOP_CLIENT_SECRET_EFFECTIVE "${_brivo_client_secret_default}")
endif()

# A development build may take the device's position from a recorded NMEA log instead of the
# system's location service (a machine without one, a test run); release builds ignore it.
set(BRIVO_NMEA_LOG "" CACHE FILEPATH "NMEA log replayed as the device's position (empty: none)")
if(BRIVO_RELEASE)
  set(BRIVO_NMEA_LOG_EFFECTIVE "")
else()
  set(BRIVO_NMEA_LOG_EFFECTIVE "${BRIVO_NMEA_LOG}")
endif()

# Product analytics: one PostHog project per flavour.
set(BRIVO_POSTHOG_PROD_KEY "phc_p8OIUnPZbmoH95Xv7hxxbV9sb6PdbZufh1kvb2XMK1YP" CACHE STRING "")
set(BRIVO_POSTHOG_PROD_HOST "https://us.i.posthog.com" CACHE STRING "")
set(BRIVO_POSTHOG_STAGE_KEY "phc_CR3dXYGwwLSAHsUp6Y565775yy6mr4w8ZQCUpvg6om7k" CACHE STRING "")
set(BRIVO_POSTHOG_STAGE_HOST "https://us.i.posthog.com" CACHE STRING "")
# Firebase Remote Config fetch endpoint (tests and local runs point it elsewhere).
set(BRIVO_REMOTE_CONFIG_ENDPOINT "https://firebaseremoteconfig.googleapis.com" CACHE STRING "")

if(BRIVO_RELEASE)
  set(BRIVO_RELEASE_VALUE true)
else()
  set(BRIVO_RELEASE_VALUE false)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${PROJECT_BINARY_DIR}/generated/build_config.h @ONLY)
